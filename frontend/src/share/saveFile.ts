// Handing a file to the web view's download mechanism: a blob behind a temporary address, a link
// that names the file, one click. The address is released at once so the blob does not outlive
// the click; the browser has taken its own reference by then.
import type { ExportFile } from './exportForms';

export function saveFile(file: ExportFile, doc: Document = document): void {
  const address = URL.createObjectURL(new Blob([file.content], { type: file.type }));
  try {
    const link = doc.createElement('a');
    link.href = address;
    link.download = file.name;
    link.click();
  } finally {
    URL.revokeObjectURL(address);
  }
}
