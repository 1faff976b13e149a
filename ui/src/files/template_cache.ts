// The document templates, asked once per page for the suggested-document
// cards. A failed answer is forgotten so that the next use asks again.
import { artifact_templates } from "../native/command_bindings";
import type { DocumentTemplate } from "../native/records";

let template_cache: Promise<DocumentTemplate[]> | null = null;

export function cached_templates(): Promise<DocumentTemplate[]> {
  if (!template_cache) {
    const asked = artifact_templates().then((reply) => templates_of(reply));
    template_cache = asked;
    asked.catch(() => {
      if (template_cache === asked) template_cache = null;
    });
  }
  return template_cache;
}

export function templates_of(reply: unknown): DocumentTemplate[] {
  return (reply as { templates?: DocumentTemplate[] } | null)?.templates ?? [];
}

/** Tests start each case with an empty cache. */
export function forget_templates(): void {
  template_cache = null;
}
