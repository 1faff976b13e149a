import { Toaster as Sonner } from "sonner";

/** The one toast area, bottom right, with coloured success and error toasts. */
export function Toaster() {
  return (
    <Sonner
      position="bottom-right"
      richColors
      style={
        {
          "--normal-bg": "var(--color-popover)",
          "--normal-text": "var(--color-popover-foreground)",
          "--normal-border": "var(--color-border)",
        } as React.CSSProperties
      }
    />
  );
}

export { toast } from "sonner";
