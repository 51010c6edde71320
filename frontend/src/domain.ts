// The page's shared vocabulary: the records more than one feature reads or writes. Types only, and
// nothing imported, so every feature may depend on this module and it on none of them.

/** One message of a conversation as the page keeps and shows it. */
export interface ConversationMessage {
  role: 'user' | 'assistant' | 'system';
  content: string;
  /** The query whose streamed reply this is (assistant messages only). */
  queryId?: string;
  streaming?: boolean;
  /**
   * How a reply ended when it did not finish: Stop kept the part received, or the stream failed.
   * The history keeps it; the share and export forms leave it out.
   */
  ending?: 'stopped' | 'failed';
  /** The model that wrote the reply, as its back end named it. */
  model?: string;
  inputTokens?: number;
  outputTokens?: number;
  /** Local models report their speed; measured from the first to the last piece when they do not. */
  tokensPerSecond?: number;
  /** What the relay charged for the reply, when it says. */
  cost?: number;
  /** A way forward offered beside a failure (this session only: never stored or shared). */
  action?: FailureAction;
  /**
   * On the first message of a turn that was edited or regenerated: the turn's other versions. The
   * history keeps them; the share and export forms leave them out.
   */
  versions?: MessageVersions;
}

/**
 * The other versions of a turn: each the messages from that turn to the end as they stood (their
 * own messages may carry versions of later turns), and the place of the version on screen among
 * all of them, so "‹ 2/3 ›" keeps its numbers as the versions are switched.
 */
export interface MessageVersions {
  others: ConversationMessage[][];
  index: number;
}

/** Where a failure's button leads: the local-model panel, or the Claude key's field. */
export type FailureAction = 'openLocalModels' | 'openClaudeKey';

/** The back ends a conversation can talk to. */
export type ProviderId = 'relay' | 'claude' | 'ollama' | 'mlx';

/** What a conversation is sent with; stored with it in the history. */
export interface ChatSettings {
  provider: ProviderId;
  /** The model asked for; the relay picks its own. */
  model?: string;
  /** Sent with every prompt of the conversation; blank means none. */
  systemPrompt?: string;
}

/** The sums over a conversation's replies, where they are known. */
export interface UsageTotals {
  inputTokens?: number;
  outputTokens?: number;
  cost?: number;
}

/** A message to bring into view and mark for a moment; `serial` tells one request from the next. */
export interface FoundMessage {
  index: number;
  serial: number;
}

/** A saved conversation in the history. */
export interface ChatThread {
  id: string;
  title: string;
  messages: ConversationMessage[];
  createdAt: number;
  updatedAt: number;
  /** How the conversation talks to a model, when stored. */
  settings?: ChatSettings;
  totals?: UsageTotals;
}

/** One piece of a streamed reply, as the core emits it on "stream-chunk". */
export interface StreamChunk {
  query_id: string;
  event_type: string;
  text?: string;
  error?: string;
  [field: string]: unknown;
}

/** Where the request of the open conversation stands, as the streaming indicator shows it. */
export type RequestPhase = 'idle' | 'thinking' | 'generating' | 'done' | 'error';

/** The relay key's check: not yet asked, running, accepted or refused. */
/** 'unreachable': the check never reached the relay, so nothing is known about the key. */
export type KeyStatus = 'idle' | 'validating' | 'valid' | 'invalid' | 'unreachable';

/** The thumbs a reply can be given. */
export type Feedback = 'up' | 'down';

/** A change to a state record: the fields to replace, or a function of the newest state giving them. */
export type StateChange<State> = Partial<State> | ((state: State) => Partial<State>);

/** Applies a change on top of the newest state. */
export type UpdateState<State> = (change: StateChange<State>) => void;
