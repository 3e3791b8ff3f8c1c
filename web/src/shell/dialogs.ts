// The one client-wide queue of confirmations and alerts: the head shows, answering shows the next.
import { createStore } from '../canvas/store';

export interface DialogOptions {
  title: string;
  message?: string;
  confirmLabel?: string;
  cancelLabel?: string;
  danger?: boolean;
}

export interface QueuedDialog extends DialogOptions {
  kind: 'confirm' | 'alert';
  answer(value: boolean): void;
}

export const dialogQueue = createStore<readonly QueuedDialog[]>([]);

function enqueue(kind: QueuedDialog['kind'], options: DialogOptions): Promise<boolean> {
  return new Promise<boolean>((resolve) => {
    const entry: QueuedDialog = {
      ...options,
      kind,
      answer: (value) => {
        dialogQueue.set((q) => q.filter((d) => d !== entry));
        resolve(value);
      },
    };
    dialogQueue.set((q) => [...q, entry]);
  });
}

/** Asks; true for the confirm button, false for cancel, Escape or a press outside. */
export function confirm(options: DialogOptions): Promise<boolean> {
  return enqueue('confirm', options);
}

/** Tells; resolves when dismissed. */
export async function alert(options: DialogOptions): Promise<void> {
  await enqueue('alert', options);
}
