// Where the screens and dialogs of the other subsystems mount into the frame.
// Each screen's code is loaded when it first shows (see lazy_screen); a
// project's header comes in the projects screen's file, as only its routes show
// it. Each screen declares the properties the frame passes it.
import { lazy_screen } from "./lazy_screen";

export type { BillingPageProps } from "../billing/BillingPage";
export type { OverageDialogProps } from "../billing/OverageDialog";
export type { PaymentMethodDialogProps } from "../billing/PaymentMethodDialog";
export type { DailyBriefPageProps } from "../feeds/DailyBriefPage";
export type { HomePageProps } from "../projects/HomePage";
export type { ProjectHeaderProps } from "../projects/ProjectHeader";
export type { ProjectsPageProps } from "../projects/ProjectsPage";
export type { RemoveProjectDialogProps } from "../projects/RemoveProjectDialog";

export const HomePage = lazy_screen(
  () => import("../projects/HomePage"),
  (m) => m.HomePage,
);

export const ProjectsPage = lazy_screen(
  () => import("../projects/projects_screen"),
  (m) => m.ProjectsPage,
);

export const DailyBriefPage = lazy_screen(
  () => import("../feeds/DailyBriefPage"),
  (m) => m.DailyBriefPage,
);

export const BillingPage = lazy_screen(
  () => import("../billing/BillingPage"),
  (m) => m.BillingPage,
);

export const ProjectHeader = lazy_screen(
  () => import("../projects/projects_screen"),
  (m) => m.ProjectHeader,
  (props) => props.item.uuid ?? undefined,
);

export { UpdateBanner } from "./update_banner";

// Always mounted while signed in and rendering nothing, the report watcher
// comes with the frame rather than as a file of its own.
export { ReportWatcher } from "../projects/ReportWatcher";

export const RemoveProjectDialog = lazy_screen(
  () => import("../projects/RemoveProjectDialog"),
  (m) => m.RemoveProjectDialog,
);

export const OverageDialog = lazy_screen(
  () => import("../billing/OverageDialog"),
  (m) => m.OverageDialog,
);

export const PaymentMethodDialog = lazy_screen(
  () => import("../billing/PaymentMethodDialog"),
  (m) => m.PaymentMethodDialog,
);

// A hook runs in the frame's own code: the wallet state cannot wait for a chunk.
export { useWalletWatcher, type WalletView } from "../billing/wallet_watcher";
