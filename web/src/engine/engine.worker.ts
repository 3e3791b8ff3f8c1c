// The engine's module worker: loads the core, then hands every message to the engine handler.
// Messages are handled one after another in arrival order, also those that wait for the core or
// for the catalogues the live looks are worded in.
/// <reference lib="webworker" />
import { loadEngineFactory, loadLooksMessages } from './engine_core';
import { createEngineHandler } from './engine_handler';
import type { EngineAnswer, EngineRequest } from './protocol';

const scope = self as unknown as DedicatedWorkerGlobalScope;

const ready = loadEngineFactory().then((createEngine) =>
  createEngineHandler(createEngine(), (answer: EngineAnswer) => scope.postMessage(answer)),
);
ready.catch((error: unknown) => {
  scope.postMessage({ type: 'error', message: error instanceof Error ? error.message : String(error) });
});

async function catalogueText(locale: string): Promise<string> {
  const res = await fetch(`/locales/${encodeURIComponent(locale)}.json`);
  if (!res.ok) throw new Error(`HTTP ${res.status}`);
  return res.text();
}

let queue: Promise<unknown> = ready;

scope.onmessage = (event: MessageEvent<EngineRequest>) => {
  const message = event.data;
  queue = queue
    .then(async () => {
      if (message.type === 'looks' && message.on) await loadLooksMessages(message.locale, catalogueText);
      (await ready).onMessage(message);
    })
    .catch((error: unknown) => console.error('[simulation]', error instanceof Error ? error.message : String(error)));
};
