import { Suspense, lazy, type ComponentType } from "react";
import { ErrorBoundary } from "../kit/ErrorBoundary";

/**
 * A screen whose code is loaded the first time it is shown: the frame's first
 * paint carries only the frame, and each screen's module comes as its own file.
 * `load` imports the module; `pick` names the component in it. A screen that
 * fails shows an error in its place and leaves the frame working.
 */
export function lazy_screen<P extends object, M>(load: () => Promise<M>, pick: (module: M) => ComponentType<P>) {
  const Screen = lazy(async () => ({ default: pick(await load()) }));
  function LazyScreen(props: P) {
    return (
      <ErrorBoundary>
        <Suspense fallback={null}>
          <Screen {...props} />
        </Suspense>
      </ErrorBoundary>
    );
  }
  return LazyScreen;
}
