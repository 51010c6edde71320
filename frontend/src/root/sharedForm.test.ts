import { describe, expect, it } from 'vitest';
import type { ConversationMessage } from '../domain';
import { asJson } from '../share/exportForms';
import { sharedForm } from './sharedForm';

describe('the conversation as the share dialog hands it on', () => {
  it('leaves out how replies ended, and keeps every other message as it is', () => {
    const prompt: ConversationMessage = { role: 'user', content: 'Explain closures' };
    const stopped: ConversationMessage = { role: 'assistant', content: 'Closures keep', queryId: 'q-1', streaming: false, ending: 'stopped' };
    const told: ConversationMessage = { role: 'system', content: 'Request stopped by user.' };
    const shared = sharedForm([prompt, stopped, told]);
    expect(shared).toEqual([prompt, { role: 'assistant', content: 'Closures keep', queryId: 'q-1', streaming: false }, told]);
    expect(shared[0]).toBe(prompt);
    expect(Object.keys(JSON.parse(asJson(shared))[1])).toEqual(['role', 'content', 'queryId', 'streaming']);
  });
});
