// The engine worker's message handling as a plain function: every message goes to the core's
// engine, every answer is posted back, and a 50 ms timer runs while the engine's clock does.
import type { EngineInstance } from 'tarvel-core';

import type { EngineAnswer, EngineRequest } from './protocol';

/** Real seconds between timer steps. */
export const timerStepS = 0.05;

export interface Timers {
  setInterval(step: () => void, ms: number): unknown;
  clearInterval(handle: unknown): void;
}

export const realTimers: Timers = {
  setInterval: (step, ms) => setInterval(step, ms),
  clearInterval: (handle) => clearInterval(handle as ReturnType<typeof setInterval>),
};

export interface EngineHandler {
  onMessage(message: EngineRequest | { type: string }): void;
  dispose(): void;
}

function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

export function createEngineHandler(
  engine: EngineInstance,
  post: (answer: EngineAnswer) => void,
  timers: Timers = realTimers,
): EngineHandler {
  let timer: unknown = null;
  // With live looks on, the page draws from the looks: whole snapshots (large on a big board, and
  // copied onto the page's thread) are posted only when it asks for them too.
  let postSnapshots = true;

  const deliver = (answers: string) => {
    for (const answer of JSON.parse(answers) as EngineAnswer[]) {
      if (answer.type === 'snapshot' && !postSnapshots) continue;
      post(answer);
    }
  };

  const step = () => {
    // A failure inside a step is logged only: nobody asked for this step.
    try {
      deliver(engine.timerStep(timerStepS));
    } catch (error) {
      console.error('[simulation]', messageOf(error));
    }
  };

  const syncTimer = () => {
    const running = engine.timerRunning();
    if (running && timer === null) timer = timers.setInterval(step, timerStepS * 1000);
    if (!running && timer !== null) {
      timers.clearInterval(timer);
      timer = null;
    }
  };

  return {
    onMessage(message) {
      try {
        if (message.type === 'click') {
          const { click } = message as Extract<EngineRequest, { type: 'click' }>;
          deliver(engine.click(JSON.stringify(click)));
          return;
        }
        if (message.type === 'deck') {
          deliver(engine.setDeck((message as Extract<EngineRequest, { type: 'deck' }>).on));
          return;
        }
        if (message.type === 'menu') {
          const { serial, target, probed } = message as Extract<EngineRequest, { type: 'menu' }>;
          post({ type: 'menu', serial, menu: JSON.parse(engine.liveMenu(JSON.stringify(target), probed)) as { items: unknown[] } });
          return;
        }
        if (message.type === 'record') {
          deliver(engine.setRecording((message as Extract<EngineRequest, { type: 'record' }>).on));
          return;
        }
        if (message.type === 'probes') {
          deliver(engine.setProbes(JSON.stringify((message as Extract<EngineRequest, { type: 'probes' }>).probes)));
          return;
        }
        if (message.type === 'looks') {
          const looks = message as Extract<EngineRequest, { type: 'looks' }>;
          postSnapshots = looks.snapshots ?? !looks.on;
          deliver(engine.setLooks(looks.on, looks.wireStyle));
          return;
        }
        deliver(engine.handle(JSON.stringify(message)));
      } catch (error) {
        post({ type: 'error', message: messageOf(error) });
      }
      syncTimer();
    },
    dispose() {
      if (timer !== null) timers.clearInterval(timer);
      timer = null;
      engine.dispose();
      engine.delete();
    },
  };
}
