// The dialog's side of a lab run: a fresh worker per run, progress while it runs, the result as a
// promise. Cancelling terminates the worker at once and rejects with LabCancelledError, which the
// dialog ignores. Without worker support the run happens on the page's own thread.
import createTarvelCore, { type CoreModuleOptions } from 'tarvel-core';

import { runLabInCore } from './lab_run';
import type { LabAnswer, LabConfig, LabReport, LabRequest, LabSummary } from './protocol';

export class LabCancelledError extends Error {
  constructor() {
    super('Lab run cancelled');
    this.name = 'LabCancelledError';
  }
}

export interface LabResult {
  report: LabReport;
  summary: LabSummary;
}

/** What a run needs of a worker (a Worker, or a stand-in in tests). */
export interface LabWorkerPort {
  postMessage(message: LabRequest): void;
  onmessage: ((event: MessageEvent<LabAnswer>) => void) | null;
  onerror: ((event: ErrorEvent) => void) | null;
  terminate(): void;
}

export interface LabRunOptions {
  onProgress?: (share: number) => void;
  signal?: AbortSignal;
  /** Makes the worker; the default is the module worker of lab.worker.ts. */
  createWorker?: () => LabWorkerPort;
  /** For the inline run: how to load the core (tests under Node pass its bytes). */
  core?: CoreModuleOptions;
}

function withoutVariants(doc: unknown): unknown {
  const copy = structuredClone(doc) as Record<string, unknown>;
  delete copy.variants;
  return copy;
}

function settle(answer: LabAnswer, resolve: (r: LabResult) => void, reject: (e: Error) => void): boolean {
  if ('progress' in answer) return false;
  if ('error' in answer) reject(new Error(answer.error));
  else resolve({ report: answer.report, summary: answer.summary });
  return true;
}

export function runLab(doc: unknown, cfg: LabConfig, options: LabRunOptions = {}): Promise<LabResult> {
  const request: LabRequest = { doc: withoutVariants(doc), cfg };
  if (options.signal?.aborted) return Promise.reject(new LabCancelledError());
  const canUseWorker = options.createWorker !== undefined || typeof Worker !== 'undefined';
  if (!canUseWorker) return runInline(request, options);

  const worker =
    options.createWorker?.() ??
    (new Worker(new URL('./lab.worker.ts', import.meta.url), { type: 'module' }) as unknown as LabWorkerPort);
  return new Promise<LabResult>((resolve, reject) => {
    const finish = () => {
      worker.onmessage = null;
      worker.onerror = null;
      worker.terminate();
      options.signal?.removeEventListener('abort', cancel);
    };
    const cancel = () => {
      finish();
      reject(new LabCancelledError());
    };
    options.signal?.addEventListener('abort', cancel, { once: true });
    worker.onmessage = (event) => {
      if ('progress' in event.data) options.onProgress?.(event.data.progress);
      else if (settle(event.data, resolve, reject)) finish();
    };
    worker.onerror = (event) => {
      finish();
      reject(new Error(event.message || 'The run failed'));
    };
    worker.postMessage(request);
  });
}

async function runInline(request: LabRequest, options: LabRunOptions): Promise<LabResult> {
  const core = await createTarvelCore(options.core);
  return new Promise<LabResult>((resolve, reject) => {
    runLabInCore(core, request, (answer) => {
      if ('progress' in answer) options.onProgress?.(answer.progress);
      else settle(answer, resolve, reject);
    });
    if (options.signal?.aborted) reject(new LabCancelledError());
  });
}

/** The configuration a variant runs under, as the core adapts it. */
export function adaptedConfig(core: { labAdaptConfig(json: string): string }, cfg: LabConfig, current: unknown, variant: unknown): LabConfig {
  const answer = JSON.parse(core.labAdaptConfig(JSON.stringify({ cfg, current, variant }))) as
    | { config: LabConfig }
    | { error: string };
  if ('error' in answer) throw new Error(answer.error);
  return answer.config;
}
