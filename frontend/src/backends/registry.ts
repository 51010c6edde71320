// Every back end the chat can talk to, by id: the one place a new back end is registered.
import type { ProviderId } from '../domain';
import { claudeProvider } from './claude/claudeProvider';
import { mlxProvider } from './mlx/mlxProvider';
import { ollamaProvider } from './ollama/ollamaProvider';
import type { Provider } from './provider';
import { relayProvider } from './relay/relayProvider';

export const PROVIDERS: Readonly<Record<ProviderId, Provider>> = {
  relay: relayProvider,
  claude: claudeProvider,
  ollama: ollamaProvider,
  mlx: mlxProvider,
};

export const providerOf = (id: ProviderId): Provider => PROVIDERS[id] ?? relayProvider;
