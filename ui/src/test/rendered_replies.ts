// Answers a pending native call inside act(), so the screen has rendered what
// follows from the answer when the promise settles.
import { act } from "@testing-library/react";
import { flush, type FakeNative } from "./fake_native";

export async function answer_rendered(native: FakeNative, name: string, value: unknown): Promise<void> {
  await act(async () => {
    native.answer(name, value);
    await flush();
  });
}

export async function fail_rendered(native: FakeNative, name: string, error: unknown): Promise<void> {
  await act(async () => {
    native.fail(name, error);
    await flush();
  });
}
