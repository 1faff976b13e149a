import { Component, type ReactNode } from "react";
import { Button } from "./Button";

export interface ErrorBoundaryProps {
  children?: ReactNode;
  /** A change of this value (another document, another reader) shows the children again. */
  resetKey?: string;
  /** Called when the button is pressed, before the children show again. */
  onRetry?: () => void;
  /** The line shown in their place, and the button's label. */
  message?: string;
  action?: string;
}

interface ErrorBoundaryState {
  failed: boolean;
  resetKey?: string;
}

/**
 * Keeps a failing screen, dialog or panel to itself: in its place a short
 * error line and "Try again", while the rest of the window keeps working.
 */
export class ErrorBoundary extends Component<ErrorBoundaryProps, ErrorBoundaryState> {
  state: ErrorBoundaryState = { failed: false, resetKey: this.props.resetKey };

  static getDerivedStateFromError = () => ({ failed: true });

  static getDerivedStateFromProps = (props: ErrorBoundaryProps, state: ErrorBoundaryState) =>
    props.resetKey === state.resetKey ? null : { failed: false, resetKey: props.resetKey };

  private retry = () => {
    this.props.onRetry?.();
    this.setState({ failed: false });
  };

  render() {
    if (!this.state.failed) return this.props.children;
    return (
      <div data-slot="error-boundary" role="alert" className="flex flex-col items-start gap-2 p-4 text-sm text-destructive">
        {this.props.message ?? "This part of the window stopped working."}
        <Button variant="outline" size="sm" onClick={this.retry}>
          {this.props.action ?? "Try again"}
        </Button>
      </div>
    );
  }
}
