// A model on the local MLX-LM server, at its default address. Like Ollama, the query answers at
// once and streams after; Stop cancels it.
import { cancelQuery, localChat } from '../../commands';
import { systemPromptOf, type Provider } from '../provider';

export const mlxProvider: Provider = {
  id: 'mlx',
  answersAfterStream: false,
  measuresSpeed: true,
  async send(request) {
    const systemPrompt = systemPromptOf(request);
    const answer = await localChat({
      model: request.model ?? '',
      prompt: request.prompt,
      conversation: request.conversation,
      ...(systemPrompt !== null ? { system_prompt: systemPrompt } : {}),
      server: 'mlx',
    });
    return { queryId: answer.query_id, ...(request.model ? { model: request.model } : {}) };
  },
  stop: cancelQuery,
  unready: (model, state) => (model !== null && state.mlxModels.includes(model) ? null : 'localModelGone'),
};
