import { Suspense, lazy, useState, type ComponentType } from "react";
import { ErrorBoundary } from "../kit/ErrorBoundary";

/**
 * A screen whose code is loaded the first time it is shown: the frame's first
 * paint carries only the frame, and each screen's module comes as its own file.
 * `load` imports the module; `pick` names the component in it. A screen that
 * fails shows an error in its place and leaves the frame working; "Try again",
 * or another `reset_key` of its properties (another project), shows it again.
 */
export function lazy_screen<P extends object, M>(
  load: () => Promise<M>,
  pick: (module: M) => ComponentType<P>,
  reset_key: (props: P) => string | undefined = () => undefined,
) {
  // React keeps a failed import for good: showing the screen again imports anew.
  let failed = false;
  const import_screen = () =>
    lazy(() =>
      load().then(
        (module) => ({ default: pick(module) }),
        (error: unknown) => {
          failed = true;
          throw error;
        },
      ),
    );
  let Screen = import_screen();
  const import_again_if_failed = () => {
    if (!failed) return;
    failed = false;
    Screen = import_screen();
  };

  function LazyScreen(props: P) {
    const key = reset_key(props);
    const [shown_key, set_shown_key] = useState(key);
    const [, set_attempt] = useState(0);
    if (key !== shown_key) {
      import_again_if_failed();
      set_shown_key(key);
    }
    const retry = () => {
      import_again_if_failed();
      set_attempt((n) => n + 1);
    };
    return (
      <ErrorBoundary resetKey={key} onRetry={retry}>
        <Suspense fallback={null}>
          <Screen {...props} />
        </Suspense>
      </ErrorBoundary>
    );
  }
  return LazyScreen;
}
