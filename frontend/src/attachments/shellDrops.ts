// Files dropped on the desktop app's window. Its web view hands the page a drop's file addresses
// but none of their contents, so the shell reads what was dropped (within the same limits) and
// tells the page; each file becomes an offer like a chosen one.
import { listen, type Unlisten } from '../bridge';
import { eventName } from '../contract';
import type { Offered, Refusal } from './admission';

const FILES_DROPPED = eventName('files-dropped');

export interface DroppedFile {
  name: string;
  size: number;
  /** The bytes, base64-encoded; absent when the shell did not read the file. */
  content?: string;
  refused?: Refusal;
}

function bytesOf(base64: string): Uint8Array {
  const text = atob(base64);
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i += 1) bytes[i] = text.charCodeAt(i);
  return bytes;
}

export function offerOfDropped(file: DroppedFile): Offered {
  const { content } = file;
  return {
    name: file.name,
    size: file.size,
    refused: file.refused ?? (content === undefined ? 'unreadable' : undefined),
    read: () => (content === undefined ? Promise.reject(new Error('not read')) : Promise.resolve(bytesOf(content))),
  };
}

export function onFilesDropped(handler: (offers: Offered[]) => void): Promise<Unlisten> {
  return listen<DroppedFile[]>(FILES_DROPPED, (files) => handler(files.map(offerOfDropped)));
}
