// Icons are imported one file each so the bundle carries only these.
export { default as ArrowDownIcon } from "lucide-react/icons/arrow-down";
export { default as CheckIcon } from "lucide-react/icons/check";
export { default as ChevronDownIcon } from "lucide-react/icons/chevron-down";
export { default as DownloadIcon } from "lucide-react/icons/download";
export { default as EllipsisVerticalIcon } from "lucide-react/icons/ellipsis-vertical";
export { default as ExternalLinkIcon } from "lucide-react/icons/external-link";
export { default as GripVerticalIcon } from "lucide-react/icons/grip-vertical";
export { default as LaptopIcon } from "lucide-react/icons/laptop";
export { default as MoonIcon } from "lucide-react/icons/moon";
export { default as PanelLeftIcon } from "lucide-react/icons/panel-left";
export { default as PinIcon } from "lucide-react/icons/pin";
export { default as PinOffIcon } from "lucide-react/icons/pin-off";
export { default as PlusIcon } from "lucide-react/icons/plus";
export { default as SunIcon } from "lucide-react/icons/sun";
export { default as Trash2Icon } from "lucide-react/icons/trash-2";
export { default as XIcon } from "lucide-react/icons/x";
