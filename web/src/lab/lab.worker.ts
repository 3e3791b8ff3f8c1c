// The energy lab's module worker: one run per worker. It loads the core, runs the message it was
// given and posts progress, then the report or the error; the dialog terminates it afterwards.
/// <reference lib="webworker" />
import createTarvelCore from 'tarvel-core';

import { runLabInCore } from './lab_run';
import type { LabAnswer, LabRequest } from './protocol';

const scope = self as unknown as DedicatedWorkerGlobalScope;
const core = createTarvelCore();

scope.onmessage = (event: MessageEvent<LabRequest>) => {
  core
    .then((module) => runLabInCore(module, event.data, (answer: LabAnswer) => scope.postMessage(answer)))
    .catch((error: unknown) => scope.postMessage({ error: error instanceof Error ? error.message : String(error) }));
};
