// The print window's page: reads and removes the stored page, shows it in place of its own once
// loaded, waits for its images, then 150 ms, and opens the print dialog. A missing or malformed
// entry leaves the window empty.
import { printKey, printTitle } from './shell/print';

function stored(): { title?: unknown; html?: unknown } | null {
  try {
    const text = localStorage.getItem(printKey);
    localStorage.removeItem(printKey);
    const job = text ? (JSON.parse(text) as unknown) : null;
    return job && typeof job === 'object' ? (job as { title?: unknown; html?: unknown }) : null;
  } catch {
    return null;
  }
}

async function show(): Promise<void> {
  const job = stored();
  if (!job || typeof job.html !== 'string') return;
  document.open();
  document.write(job.html);
  document.close();
  document.title = typeof job.title === 'string' && job.title ? printTitle(job.title) : 'Tarvel';
  await Promise.all([...document.images].map((img) => img.decode().catch(() => undefined)));
  await new Promise((resolve) => setTimeout(resolve, 150));
  window.print();
}

if (document.readyState === 'complete') void show();
else window.addEventListener('load', () => void show(), { once: true });
