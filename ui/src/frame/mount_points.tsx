// Where the screens and dialogs of the other subsystems mount into the frame.
// Each issue that builds one replaces its stand-in here with an import of the
// real component; the frame already passes the properties listed below.
// Until then a route shows its breadcrumbs over an empty content area.
import type { ProjectListItem, UserProfile } from "../native/records";

export interface HomePageProps {
  profile: UserProfile | null;
  projects: ProjectListItem[] | null;
  pinnedUuids: ReadonlySet<string>;
  onTogglePin: (uuid: string) => void;
  onOpenIntake: () => void;
  onOpenProject: (uuid: string) => void;
}
export function HomePage(_props: HomePageProps) {
  return null;
}

export interface ProjectsPageProps {
  selectedUuid: string | null;
  intakeOpen: boolean;
  onChanged: () => void;
  onOpenProject: (uuid: string) => void;
  onBackToList: () => void;
  onOpenIntake: () => void;
}
export function ProjectsPage(_props: ProjectsPageProps) {
  return null;
}

export interface DailyBriefPageProps {
  category: string;
}
export function DailyBriefPage(_props: DailyBriefPageProps) {
  return null;
}

export interface BillingPageProps {
  onOpenProject: (uuid: string) => void;
}
export function BillingPage(_props: BillingPageProps) {
  return null;
}

export interface ProjectHeaderProps {
  item: ProjectListItem;
  onRemoved: () => void;
}
export function ProjectHeader(_props: ProjectHeaderProps) {
  return null;
}

export { UpdateBanner } from "./update_banner";

export function ReportWatcher() {
  return null;
}

export interface RemoveProjectDialogProps {
  project: ProjectListItem | null;
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onRemoved: (uuid: string) => void;
}
export function RemoveProjectDialog(_props: RemoveProjectDialogProps) {
  return null;
}

export interface OverageDialogProps {
  agentsNeeded: number | null;
  onOpenChange: (open: boolean) => void;
  publishableKey: string | null;
  card: unknown;
  onResolved: () => void;
  onNeedsCard: () => void;
}
export function OverageDialog(_props: OverageDialogProps) {
  return null;
}

export interface PaymentMethodDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  publishableKey: string | null;
  onSaved: () => void;
}
export function PaymentMethodDialog(_props: PaymentMethodDialogProps) {
  return null;
}

/** The shared wallet the account menu reads its balance from. */
export interface WalletView {
  balance: number | null;
  publishableKey: string | null;
  card: unknown;
  refreshAfterPurchase: () => void;
  refreshAfterCardSaved: () => void;
}
export function useWalletWatcher(): WalletView {
  return { balance: null, publishableKey: null, card: null, refreshAfterPurchase: () => {}, refreshAfterCardSaved: () => {} };
}
