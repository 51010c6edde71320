// Claude with the user's own key, through the engine. The query answers as its stream starts,
// so Stop cancels it on the server.
import { cancelQuery } from '../../commands';
import { systemPromptOf, type Provider } from '../provider';
import { startEngineQuery } from './claudeCommands';

export const claudeProvider: Provider = {
  id: 'claude',
  answersAfterStream: false,
  measuresSpeed: false,
  async send(request) {
    const systemPrompt = systemPromptOf(request);
    const answer = await startEngineQuery({
      prompt: request.prompt,
      ...(request.model ? { model: request.model } : {}),
      ...(systemPrompt !== null ? { system_prompt: systemPrompt } : {}),
      conversation: request.conversation,
    });
    return { queryId: answer.query_id, ...(request.model ? { model: request.model } : {}) };
  },
  stop: cancelQuery,
  unready: (_model, state) => (state.claudeKeySaved ? null : 'claudeKey'),
};
