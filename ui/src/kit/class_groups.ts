// The utility class groups `merge_classes` resolves conflicts in: the merge
// library's groups and conflicts, limited to the groups the page's classes
// belong to, each taking the kinds of value the page writes (keywords, numbers,
// fractions, t-shirt sizes, bracketed values). The library's full table covers
// every Tailwind utility and outweighs the rest of the kit; class_groups.test.ts
// fails when the page starts using a class this table does not read as the full
// one does, so the table cannot fall behind the page.
import type { Config } from "tailwind-merge";

type Value = (value: string) => boolean;

const any: Value = () => true;
const number: Value = (value) => /^\d*\.?\d+$/.test(value);
const integer: Value = (value) => /^\d+$/.test(value);
const fraction: Value = (value) => /^\d+\/\d+$/.test(value);
const tshirt: Value = (value) => /^(\d+(\.\d+)?)?(xs|sm|md|lg|xl)$/.test(value);
const bracketed: Value = (value) => /^\[.+\]$/.test(value);
const not_bracketed: Value = (value) => !bracketed(value);
// A bracketed length tells a font size or a width from a colour (text-[12px], ring-[3px]).
const bracketed_length: Value = (value) => /^\[(?:length:)?(?:\d*\.?\d+[a-z%]+|0|(?:calc|min|max|clamp)\(.+\))\]$/.test(value);

const spacing = () => ["px", number];
const color = any;

const arbitrary = () => [bracketed];
const unambiguous_spacing = () => [...arbitrary(), ...spacing()];
const inset = () => [fraction, "full", "auto", ...unambiguous_spacing()];
const margin = () => ["auto", ...unambiguous_spacing()];
const sizing = () => [fraction, "auto", "full", "dvw", "dvh", "lvw", "lvh", "svw", "svh", "min", "max", "fit", ...unambiguous_spacing()];
const colors = () => [color, ...arbitrary()];
const border_width = () => ["", number, bracketed_length];
const radius = () => ["", "none", "full", tshirt, ...arbitrary()];
const overflow = () => ["auto", "hidden", "clip", "visible", "scroll"];
const grid_line = () => ["auto", { span: ["full", integer, ...arbitrary()] }, integer, ...arbitrary()];
const grid_line_start = () => [integer, "auto", ...arbitrary()];
const align_primary = () => ["start", "end", "center", "between", "around", "evenly", "stretch", "baseline", "center-safe", "end-safe"];
const align_secondary = () => ["start", "end", "center", "stretch", "center-safe", "end-safe"];
const translate = () => [fraction, "full", ...unambiguous_spacing()];

export const CLASS_GROUPS_CONFIG: Config<string, string> = {
  cacheSize: 500,
  theme: {},
  classGroups: {
    // Layout
    display: [
      "block", "inline-block", "inline", "flex", "inline-flex", "table", "inline-table", "table-caption",
      "table-cell", "table-column", "table-column-group", "table-footer-group", "table-header-group",
      "table-row-group", "table-row", "flow-root", "grid", "inline-grid", "contents", "list-item", "hidden",
    ],
    sr: ["sr-only"],
    "object-fit": [{ object: ["contain", "cover", "fill", "none", "scale-down"] }],
    overflow: [{ overflow: overflow() }],
    "overflow-x": [{ "overflow-x": overflow() }],
    "overflow-y": [{ "overflow-y": overflow() }],
    position: ["static", "fixed", "absolute", "relative", "sticky"],
    inset: [{ inset: inset() }],
    "inset-x": [{ "inset-x": inset() }],
    "inset-y": [{ "inset-y": inset() }],
    top: [{ top: inset() }],
    right: [{ right: inset() }],
    bottom: [{ bottom: inset() }],
    left: [{ left: inset() }],
    visibility: ["visible", "invisible", "collapse"],
    z: [{ z: [integer, "auto", ...arbitrary()] }],
    // Flexbox and grid
    basis: [{ basis: [fraction, "full", "auto", tshirt, ...unambiguous_spacing()] }],
    "flex-direction": [{ flex: ["row", "row-reverse", "col", "col-reverse"] }],
    "flex-wrap": [{ flex: ["nowrap", "wrap", "wrap-reverse"] }],
    flex: [{ flex: [number, fraction, "auto", "initial", "none", ...arbitrary()] }],
    shrink: [{ shrink: ["", number, ...arbitrary()] }],
    "grid-cols": [{ "grid-cols": [integer, "none", "subgrid", ...arbitrary()] }],
    "col-start-end": [{ col: grid_line() }],
    "col-start": [{ "col-start": grid_line_start() }],
    "grid-rows": [{ "grid-rows": [integer, "none", "subgrid", ...arbitrary()] }],
    "row-start-end": [{ row: grid_line() }],
    "row-start": [{ "row-start": grid_line_start() }],
    "auto-rows": [{ "auto-rows": ["auto", "min", "max", "fr", number, ...arbitrary()] }],
    gap: [{ gap: unambiguous_spacing() }],
    "gap-x": [{ "gap-x": unambiguous_spacing() }],
    "gap-y": [{ "gap-y": unambiguous_spacing() }],
    "justify-content": [{ justify: [...align_primary(), "normal"] }],
    "justify-items": [{ "justify-items": [...align_secondary(), "normal"] }],
    "justify-self": [{ "justify-self": ["auto", ...align_secondary()] }],
    "align-items": [{ items: [...align_secondary(), { baseline: ["", "last"] }] }],
    "align-self": [{ self: ["auto", ...align_secondary(), { baseline: ["", "last"] }] }],
    "place-content": [{ "place-content": align_primary() }],
    // Spacing
    p: [{ p: unambiguous_spacing() }],
    px: [{ px: unambiguous_spacing() }],
    py: [{ py: unambiguous_spacing() }],
    pt: [{ pt: unambiguous_spacing() }],
    pr: [{ pr: unambiguous_spacing() }],
    pb: [{ pb: unambiguous_spacing() }],
    pl: [{ pl: unambiguous_spacing() }],
    mx: [{ mx: margin() }],
    my: [{ my: margin() }],
    mt: [{ mt: margin() }],
    mb: [{ mb: margin() }],
    ml: [{ ml: margin() }],
    // Sizing
    size: [{ size: sizing() }],
    w: [{ w: [tshirt, "screen", ...sizing()] }],
    "min-w": [{ "min-w": [tshirt, "screen", "none", ...sizing()] }],
    "max-w": [{ "max-w": [tshirt, "screen", "none", "prose", { screen: [tshirt] }, ...sizing()] }],
    h: [{ h: ["screen", "lh", ...sizing()] }],
    "min-h": [{ "min-h": ["screen", "lh", "none", ...sizing()] }],
    "max-h": [{ "max-h": ["screen", "lh", "none", ...sizing()] }],
    // Typography
    "font-size": [{ text: ["base", tshirt, bracketed_length] }],
    "font-style": ["italic", "not-italic"],
    "font-weight": [{ font: ["thin", "extralight", "light", "normal", "medium", "semibold", "bold", "extrabold", "black"] }],
    "font-family": [{ font: [not_bracketed] }],
    "fvn-spacing": ["proportional-nums", "tabular-nums"],
    tracking: [{ tracking: ["tighter", "tight", "normal", "wide", "wider", "widest", ...arbitrary()] }],
    "line-clamp": [{ "line-clamp": [number, "none", ...arbitrary()] }],
    leading: [{ leading: ["none", "tight", "snug", "normal", "relaxed", "loose", ...unambiguous_spacing()] }],
    "list-style-type": [{ list: ["disc", "decimal", "none", ...arbitrary()] }],
    "text-alignment": [{ text: ["left", "center", "right", "justify", "start", "end"] }],
    "text-color": [{ text: colors() }],
    "text-decoration": ["underline", "overline", "line-through", "no-underline"],
    "underline-offset": [{ "underline-offset": [number, "auto", ...arbitrary()] }],
    "text-transform": ["uppercase", "lowercase", "capitalize", "normal-case"],
    truncate: ["truncate"],
    "text-wrap": [{ text: ["wrap", "nowrap", "balance", "pretty"] }],
    "vertical-align": [{ align: ["baseline", "top", "middle", "bottom", "text-top", "text-bottom", "sub", "super", ...arbitrary()] }],
    whitespace: [{ whitespace: ["normal", "nowrap", "pre", "pre-line", "pre-wrap", "break-spaces"] }],
    break: [{ break: ["normal", "words", "all", "keep"] }],
    // Backgrounds, borders, effects
    "bg-color": [{ bg: colors() }],
    rounded: [{ rounded: radius() }],
    "rounded-t": [{ "rounded-t": radius() }],
    "rounded-b": [{ "rounded-b": radius() }],
    "border-w": [{ border: border_width() }],
    "border-w-t": [{ "border-t": border_width() }],
    "border-w-r": [{ "border-r": border_width() }],
    "border-w-b": [{ "border-b": border_width() }],
    "border-w-l": [{ "border-l": border_width() }],
    "divide-y": [{ "divide-y": border_width() }],
    "border-color": [{ border: colors() }],
    "outline-style": [{ outline: ["solid", "dashed", "dotted", "double", "none", "hidden"] }],
    "outline-offset": [{ "outline-offset": [number, ...arbitrary()] }],
    "outline-w": [{ outline: border_width() }],
    "outline-color": [{ outline: colors() }],
    shadow: [{ shadow: ["", "inner", "none", tshirt] }],
    "ring-w": [{ ring: border_width() }],
    "ring-color": [{ ring: colors() }],
    opacity: [{ opacity: [number, ...arbitrary()] }],
    invert: [{ invert: ["", number, ...arbitrary()] }],
    // Transitions, transforms, interactivity
    transition: [{ transition: ["", "all", "colors", "opacity", "shadow", "transform", "none", ...arbitrary()] }],
    duration: [{ duration: [number, "initial", ...arbitrary()] }],
    animate: [{ animate: ["none", "spin", "ping", "pulse", "bounce", ...arbitrary()] }],
    rotate: [{ rotate: ["none", number, ...arbitrary()] }],
    "translate-x": [{ "translate-x": translate() }],
    "translate-y": [{ "translate-y": translate() }],
    cursor: [
      {
        cursor: [
          "auto", "default", "pointer", "wait", "text", "move", "help", "not-allowed", "none", "context-menu", "progress",
          "cell", "crosshair", "vertical-text", "alias", "copy", "no-drop", "grab", "grabbing", "all-scroll", "col-resize",
          "row-resize", "n-resize", "e-resize", "s-resize", "w-resize", "ne-resize", "nw-resize", "se-resize", "sw-resize",
          "ew-resize", "ns-resize", "nesw-resize", "nwse-resize", "zoom-in", "zoom-out", ...arbitrary(),
        ],
      },
    ],
    "field-sizing": [{ "field-sizing": ["fixed", "content"] }],
    "pointer-events": [{ "pointer-events": ["auto", "none"] }],
    resize: [{ resize: ["none", "", "y", "x"] }],
    "scrollbar-gutter": [{ "scrollbar-gutter": ["auto", "stable", "both"] }],
    "scrollbar-w": [{ scrollbar: ["auto", "thin", "none"] }],
    touch: [{ touch: ["auto", "none", "manipulation"] }],
    select: [{ select: ["none", "text", "all", "auto"] }],
  },
  conflictingClassGroups: {
    overflow: ["overflow-x", "overflow-y"],
    inset: ["inset-x", "inset-y", "top", "right", "bottom", "left"],
    "inset-x": ["right", "left"],
    "inset-y": ["top", "bottom"],
    flex: ["basis", "shrink"],
    gap: ["gap-x", "gap-y"],
    "place-content": ["justify-content"],
    p: ["px", "py", "pt", "pr", "pb", "pl"],
    px: ["pr", "pl"],
    py: ["pt", "pb"],
    mx: ["ml"],
    my: ["mt", "mb"],
    size: ["w", "h"],
    "font-size": ["leading"],
    "line-clamp": ["display", "overflow"],
    truncate: ["overflow", "overflow-x", "overflow-y", "whitespace"],
    sr: [
      "position", "size", "w", "h", "p", "px", "py", "pt", "pr", "pb", "pl", "mx", "my", "mt", "mb", "ml",
      "overflow", "overflow-x", "overflow-y", "whitespace",
    ],
    rounded: ["rounded-t", "rounded-b"],
    "border-w": ["border-w-t", "border-w-r", "border-w-b", "border-w-l"],
  },
  conflictingClassGroupModifiers: {
    "font-size": ["leading"],
  },
  orderSensitiveModifiers: [
    "*", "**", "after", "backdrop", "before", "details-content", "file", "first-letter", "first-line", "marker",
    "placeholder", "selection",
  ],
};
