// The files attached to the prompt being written: added from the file chooser or a drop, each
// checked against the limits, removable one by one, and folded into the message as it is sent.
import { useCallback, useRef, useState } from 'react';
import { admit, offerOf, type Attachment, type Offered, type Problem } from './admission';
import { messageWithFiles } from './fencedFile';

export interface Attachments {
  files: readonly Attachment[];
  /** Why files of the last choice or drop were not attached. */
  problems: readonly Problem[];
  add: (chosen: readonly File[]) => Promise<void>;
  /** Offers found elsewhere than in the page's own files: a drop the shell read. */
  addOffered: (offers: readonly Offered[]) => Promise<void>;
  remove: (id: string) => void;
  /** The message for `prompt` with the files after it; the files are let go, as they are sent. */
  takeInto: (prompt: string) => string;
}

export function useAttachments(): Attachments {
  const [files, setFiles] = useState<readonly Attachment[]>([]);
  const [problems, setProblems] = useState<readonly Problem[]>([]);
  // Read by additions still in flight, so two quick drops count against one total.
  const current = useRef<readonly Attachment[]>([]);
  const queue = useRef<Promise<void>>(Promise.resolve());

  const replace = (next: readonly Attachment[]) => {
    current.current = next;
    setFiles(next);
  };

  const addOffered = useCallback((offers: readonly Offered[]) => {
    queue.current = queue.current.then(async () => {
      const admitted = await admit(current.current, offers);
      replace([...current.current, ...admitted.added]);
      setProblems(admitted.problems);
    });
    return queue.current;
  }, []);

  const add = useCallback((chosen: readonly File[]) => addOffered(chosen.map(offerOf)), [addOffered]);

  const remove = useCallback((id: string) => {
    replace(current.current.filter((file) => file.id !== id));
    setProblems([]);
  }, []);

  const takeInto = useCallback((prompt: string) => {
    const message = messageWithFiles(prompt, current.current);
    replace([]);
    setProblems([]);
    return message;
  }, []);

  return { files, problems, add, addOffered, remove, takeInto };
}
