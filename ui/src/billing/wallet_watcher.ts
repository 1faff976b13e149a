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
