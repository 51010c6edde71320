// Which of the files a person chose are attached, and why the others are not: the limits are
// checked on the size the file system reports before a byte is read, then on the bytes.
import { FILE_LIMIT_BYTES, TOTAL_LIMIT_BYTES } from './limits';
import { textContent } from './textContent';

export interface Attachment {
  id: string;
  name: string;
  /** The file's size in bytes, as read. */
  size: number;
  text: string;
}

export type Refusal = 'binary' | 'empty' | 'tooLarge' | 'totalTooLarge' | 'unreadable';

export interface Problem {
  name: string;
  reason: Refusal;
}

/** A file offered for attaching: its name, its size, and a way to read its bytes. */
export interface Offered {
  name: string;
  size: number;
  /** Already refused where it was found (by the shell, for a drop). */
  refused?: Refusal;
  read: () => Promise<Uint8Array>;
}

export interface Admitted {
  added: Attachment[];
  problems: Problem[];
}

let next = 0;
const newId = () => `attachment-${(next += 1)}`;

export async function admit(attached: readonly Attachment[], offered: readonly Offered[]): Promise<Admitted> {
  const added: Attachment[] = [];
  const problems: Problem[] = [];
  let total = attached.reduce((sum, file) => sum + file.size, 0);
  for (const file of offered) {
    if (file.refused) {
      problems.push({ name: file.name, reason: file.refused });
      continue;
    }
    if (file.size > FILE_LIMIT_BYTES) {
      problems.push({ name: file.name, reason: 'tooLarge' });
      continue;
    }
    if (total + file.size > TOTAL_LIMIT_BYTES) {
      problems.push({ name: file.name, reason: 'totalTooLarge' });
      continue;
    }
    let bytes: Uint8Array;
    try {
      bytes = await file.read();
    } catch {
      problems.push({ name: file.name, reason: 'unreadable' });
      continue;
    }
    // The file may have changed since it was chosen; the bytes read are what counts.
    if (bytes.length > FILE_LIMIT_BYTES) {
      problems.push({ name: file.name, reason: 'tooLarge' });
      continue;
    }
    if (total + bytes.length > TOTAL_LIMIT_BYTES) {
      problems.push({ name: file.name, reason: 'totalTooLarge' });
      continue;
    }
    const content = textContent(bytes);
    if (content.kind !== 'text') {
      problems.push({ name: file.name, reason: content.kind });
      continue;
    }
    total += bytes.length;
    added.push({ id: newId(), name: file.name, size: bytes.length, text: content.text });
  }
  return { added, problems };
}

/** A file of the page as an offer: read only when its limits allow. */
export function offerOf(file: File): Offered {
  return {
    name: file.name,
    size: file.size,
    read: () =>
      new Promise((resolve, reject) => {
        const reader = new FileReader();
        reader.onload = () => resolve(new Uint8Array(reader.result as ArrayBuffer));
        reader.onerror = () => reject(reader.error ?? new Error('unreadable'));
        reader.readAsArrayBuffer(file);
      }),
  };
}
