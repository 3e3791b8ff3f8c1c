// The engine's module worker: loads the core, then hands every message to the engine handler.
// Messages that arrive while the core is loading wait for it, in order.
/// <reference lib="webworker" />
import { loadEngineFactory } from './engine_core';
import { createEngineHandler, type EngineHandler } from './engine_handler';
import type { EngineAnswer, EngineRequest } from './protocol';

const scope = self as unknown as DedicatedWorkerGlobalScope;
const waiting: EngineRequest[] = [];
let handler: EngineHandler | null = null;

scope.onmessage = (event: MessageEvent<EngineRequest>) => {
  if (handler) handler.onMessage(event.data);
  else waiting.push(event.data);
};

loadEngineFactory()
  .then((createEngine) => {
    handler = createEngineHandler(createEngine(), (answer: EngineAnswer) => scope.postMessage(answer));
    for (const message of waiting.splice(0)) handler.onMessage(message);
  })
  .catch((error: unknown) => {
    scope.postMessage({ type: 'error', message: error instanceof Error ? error.message : String(error) });
  });
