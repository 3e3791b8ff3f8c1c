// Reading a project file a person picked or dropped: the core's reader decides, and default names
// written in another interface language are relabelled in this one.
import type { Core } from '../core/core';
import { loadAllCatalogues } from '../i18n/messages';

export type ProjectFileAnswer = { ok: true; text: string } | { ok: false; error: string };

export async function readProjectFile(core: Core, file: File, lang: string): Promise<ProjectFileAnswer> {
  let answer = await core.readFile({ size: file.size, bytes: async () => new Uint8Array(await file.arrayBuffer()) }, file.name, lang);
  // Without all the catalogues the relabelling is skipped, never the opening.
  if (answer.ok && (await loadAllCatalogues())) {
    const relabelled = core.localiseDefaultNames(answer.document);
    if (relabelled.changed && relabelled.document) answer = { ok: true, document: relabelled.document, summary: answer.summary };
  }
  return answer.ok ? { ok: true, text: core.writeDocument(answer.document) } : { ok: false, error: answer.error };
}
