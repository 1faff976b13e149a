// Where the screens and dialogs of the other subsystems mount into the frame.
// Each screen's code is loaded when it first shows (see lazy_screen); a
// project's header comes in the projects screen's file, as only its routes show
// it. The properties the frame passes are declared here and implemented by the
// screens in ui/src/projects, ui/src/feeds and ui/src/billing.
import type { ProjectListItem, SavedCard, UserProfile } from "../native/records";
import { lazy_screen } from "./lazy_screen";

export interface HomePageProps {
  profile: UserProfile | null;
  projects: ProjectListItem[] | null;
  pinnedUuids: ReadonlySet<string>;
  onTogglePin: (uuid: string) => void;
  onOpenIntake: () => void;
  onOpenProject: (uuid: string) => void;
}
export const HomePage = lazy_screen(
  () => import("../projects/HomePage"),
  (m) => m.HomePage,
);

export interface ProjectsPageProps {
  selectedUuid: string | null;
  intakeOpen: boolean;
  /** Raised by the shell after a removal through a dialog (header or rail): the page loads its list again. */
  reloadCount: number;
  onChanged: () => void;
  onOpenProject: (uuid: string) => void;
  onBackToList: () => void;
  onOpenIntake: () => void;
}
export const ProjectsPage = lazy_screen(
  () => import("../projects/projects_screen"),
  (m) => m.ProjectsPage,
);

export interface DailyBriefPageProps {
  category: string;
}
export const DailyBriefPage = lazy_screen(
  () => import("../feeds/DailyBriefPage"),
  (m) => m.DailyBriefPage,
);

export interface BillingPageProps {
  onOpenProject: (uuid: string) => void;
}
export const BillingPage = lazy_screen(
  () => import("../billing/BillingPage"),
  (m) => m.BillingPage,
);

export interface ProjectHeaderProps {
  item: ProjectListItem;
  onRemoved: () => void;
}
export const ProjectHeader = lazy_screen(
  () => import("../projects/projects_screen"),
  (m) => m.ProjectHeader,
);

export { UpdateBanner } from "./update_banner";

export const ReportWatcher = lazy_screen(
  () => import("../projects/ReportWatcher"),
  (m) => m.ReportWatcher,
);

export interface RemoveProjectDialogProps {
  project: ProjectListItem | null;
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onRemoved: (uuid: string) => void;
}
export const RemoveProjectDialog = lazy_screen(
  () => import("../projects/RemoveProjectDialog"),
  (m) => m.RemoveProjectDialog,
);

export interface OverageDialogProps {
  agentsNeeded: number | null;
  onOpenChange: (open: boolean) => void;
  publishableKey: string | null;
  card: SavedCard | null;
  onResolved: () => void;
  onNeedsCard: () => void;
}
export const OverageDialog = lazy_screen(
  () => import("../billing/OverageDialog"),
  (m) => m.OverageDialog,
);

export interface PaymentMethodDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  publishableKey: string | null;
  onSaved: () => void;
  /** Titles the dialog for replacing the card on file. */
  replacing?: boolean;
}
export const PaymentMethodDialog = lazy_screen(
  () => import("../billing/PaymentMethodDialog"),
  (m) => m.PaymentMethodDialog,
);

// A hook runs in the frame's own code: the wallet state cannot wait for a chunk.
export { useWalletWatcher, type WalletView } from "../billing/wallet_watcher";
