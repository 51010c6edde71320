// A model on the local Ollama server. The query answers at once and streams after; Stop cancels it.
import { cancelQuery, localChat } from '../../commands';
import { systemPromptOf, type Provider } from '../provider';

export const ollamaProvider: Provider = {
  id: 'ollama',
  answersAfterStream: false,
  measuresSpeed: true,
  async send(request, context) {
    const systemPrompt = systemPromptOf(request);
    const answer = await localChat({
      model: request.model ?? '',
      prompt: request.prompt,
      conversation: request.conversation,
      ...(systemPrompt !== null ? { system_prompt: systemPrompt } : {}),
      ...(context.ollamaBaseUrl ? { baseUrl: context.ollamaBaseUrl } : {}),
      server: 'ollama',
    });
    return { queryId: answer.query_id, ...(request.model ? { model: request.model } : {}) };
  },
  stop: cancelQuery,
  unready: (model, state) => (model !== null && state.ollamaModels.includes(model) ? null : 'localModelGone'),
};
