// One lab run over the core: the message in, progress out while it runs, the answer at the end.
// The worker and the inline fallback both use it.
import type { TarvelCoreModule } from 'tarvel-core';

import type { LabAnswer, LabRequest } from './protocol';

export function runLabInCore(core: TarvelCoreModule, request: LabRequest, post: (answer: LabAnswer) => void): void {
  let answer: LabAnswer;
  try {
    answer = JSON.parse(core.labRun(JSON.stringify(request), (share) => post({ progress: share }))) as LabAnswer;
  } catch (error) {
    answer = { error: error instanceof Error ? error.message : String(error) };
  }
  post(answer);
}
