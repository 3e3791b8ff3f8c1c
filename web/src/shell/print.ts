// Printing a page the editor made (a diagram, labels, a proposal). Inside the desktop host the page
// goes to a print window of its own through local storage (`tarvel:print`, read once by
// /print.html); in a browser a new window gets the page, decodes its images and prints.

export const printKey = 'tarvel:print';

/** A print page's title as the window shows it: no markup characters. */
export function printTitle(title: string): string {
  return title.replace(/[<&]/g, ' ');
}

/** Waits until every image of `doc` is decoded (a failed one does not hold the print up). */
async function imagesDecoded(doc: Document): Promise<void> {
  await Promise.all([...doc.images].map((img) => img.decode().catch(() => undefined)));
}

/**
 * Prints `html`, a whole HTML document, under `title`. False when no window could be opened (a
 * blocked pop-up); nothing further happens then.
 */
export async function printDocument(title: string, html: string): Promise<boolean> {
  const host = globalThis.tarvelHost;
  if (host) {
    try {
      localStorage.setItem(printKey, JSON.stringify({ title: printTitle(title), html }));
      await host.invoke('plugin:webview|create_webview_window', {
        options: { label: `print-${Date.now()}`, url: '/print.html', title: printTitle(title), width: 900, height: 1000 },
      });
      return true;
    } catch {
      return false;
    }
  }
  const win = window.open('', '_blank');
  if (!win) return false;
  win.document.open();
  win.document.write(html);
  win.document.close();
  win.document.title = printTitle(title);
  await imagesDecoded(win.document);
  win.focus();
  win.print();
  return true;
}
