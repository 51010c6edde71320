// The Quorvex relay: the default back end. Its query answers only after the reply's last piece
// and cannot be cancelled, so the chat recognises its stream by the first piece instead.
import { cancelQuery, sendQuery } from '../../commands';
import { systemPromptOf, type Provider } from '../provider';

export const relayProvider: Provider = {
  id: 'relay',
  answersAfterStream: true,
  measuresSpeed: false,
  async send(request, context) {
    const answer = await sendQuery({
      prompt: request.prompt,
      api_key: context.relayKey,
      api_url: null,
      system_prompt: systemPromptOf(request),
      max_tokens: null,
      conversation: request.conversation,
    });
    return {
      queryId: answer.query_id,
      model: answer.model,
      provider: answer.provider,
      ...(typeof answer.api_cost === 'number' ? { cost: answer.api_cost } : {}),
      remainingCredits: answer.remaining_credits,
    };
  },
  stop: cancelQuery,
  unready: () => null,
};
