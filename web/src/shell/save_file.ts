// Saving a file the editor made (project files, spreadsheets, diagrams, drawings): inside the
// desktop host through its save dialog, in a browser as a download.

/** Bytes in standard base64 with its padding, encoded in slices so large files never overflow a call. */
export function base64Of(bytes: Uint8Array): string {
  const slice = 32_768;
  let binary = '';
  for (let i = 0; i < bytes.length; i += slice) {
    binary += String.fromCharCode(...bytes.subarray(i, i + slice));
  }
  return btoa(binary);
}

/**
 * Offers `contents` to be saved as `name`. In the desktop host the host writes it where the person
 * chooses (an error there reaches the caller); elsewhere the browser downloads it.
 */
export async function saveFile(name: string, contents: string | Uint8Array, type = 'application/octet-stream'): Promise<boolean> {
  const bytes = typeof contents === 'string' ? new TextEncoder().encode(contents) : contents;
  const host = globalThis.tarvelHost;
  if (host) {
    // The host's answer is false when the person cancelled its save dialog.
    return (await host.invoke<boolean>('save_file', { name, data: base64Of(bytes) })) !== false;
  }
  const url = URL.createObjectURL(new Blob([bytes as Uint8Array<ArrayBuffer>], { type }));
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  link.style.display = 'none';
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
  return true;
}
