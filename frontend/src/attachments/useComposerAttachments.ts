// Everything the composer needs for attached files: the files, the window's drop, and the
// message they make together with the prompt.
import { useAttachments } from './useAttachments';
import { useFileDrop } from './useFileDrop';

export function useComposerAttachments() {
  const attachments = useAttachments();
  const dragging = useFileDrop(attachments.addOffered);
  return { ...attachments, dragging };
}
