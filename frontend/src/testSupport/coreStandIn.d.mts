// The types of coreStandIn.mjs, which stays plain JavaScript so the browser tests can load it too.

/** A command as the bridge contract lists it; the stand-in reads the name and the planned mark. */
export interface StandInCommand {
  name: string;
  planned?: boolean;
}

/** A relay reply streamed the way the core streams it. */
export interface StreamedReply {
  reply: string;
  /** Put before the reply when the prompt asks for reasoning. */
  reasoning?: string;
  /** Characters per text piece; 60 by default. */
  pieceLength?: number;
  /** Pause after each piece; 15 ms by default. */
  pauseMs?: number;
  /** Silence after the start when the prompt asks to wait; 3000 ms by default. */
  waitMs?: number;
  /** Answer the command once the stream has begun, as a direct query does, not after its end. */
  answerFirst?: boolean;
  /** The model the chunks name; "quorvex-api" by default. */
  model?: string;
  /** A "notice" chunk sent before the text (what the engine says while it waits). */
  notice?: string | null;
  /**
   * The stream fails with this text before any text: a relay query rejects with it, a direct
   * query sends it as an "error" chunk before its closing chunk.
   */
  failure?: string | null;
  /** The relay also sends the failure as an "error" chunk, as it does for a reply that came back empty. */
  failureChunk?: boolean;
  /** How many queries fail before the rest are answered; 1 by default. */
  failures?: number;
}

/** The engine as the stand-in plays it. */
export interface StandInEngine {
  /** Its default model; "claude-sonnet-4-5" by default. */
  model?: string;
  /** What `claude_check_key` answers; "valid" by default. */
  keyCheck?: 'valid' | 'refused' | 'unreachable';
  keyCheckDetail?: string;
  /** `query` fails with this text instead of streaming. */
  queryError?: string | null;
}

/** The local servers as the stand-in plays them: none answers unless it holds a model. */
export interface StandInLocal {
  ollamaModels?: string[];
  mlxModels?: string[];
  /** `local_llm_chat` fails with this text instead of streaming. */
  chatError?: string | null;
}

export interface CoreStandInSetup {
  /** The contract's commands: any other name, and a planned one this setup does not script, is "not found". */
  commands: readonly StandInCommand[];
  /** Local-storage entries set before the page runs, where the page has none yet. */
  storage?: Record<string, string>;
  /** The keychain's contents by secret name. */
  secrets?: Record<string, string>;
  /** The application version; "0.4.4" by default. */
  version?: string;
  /** The user's companion; null makes the companion command fail. */
  companion?: object | null;
  /** The key check: return to accept, throw a string to reject. Absent, every key is accepted. */
  validate?: (apiKey: string) => void | Promise<void>;
  /**
   * The relay query: a function answers (or throws) itself; `{ streamed }` streams a canned reply;
   * "held" stays open until the page's `window.__answerQuery` answers it. Absent, it has no answer.
   */
  query?: ((params: Record<string, unknown>) => unknown) | { streamed: StreamedReply } | 'held';
  /** The cancel command; absent, it fails as a core without it does. It also stops a direct query's stream. */
  cancel?: (queryId: string) => void;
  engine?: StandInEngine;
  local?: StandInLocal;
  /** How direct queries (engine and local) stream; they always answer as their stream starts. */
  direct?: Partial<StreamedReply>;
  /** The conversations the history holds at start, newest first, as the history exports them. */
  history?: readonly SeededThread[];
  /** What `history_status` answers; a ready store with no notice by default. */
  historyStatus?: { state: string; notice: string | null; moved_to: string | null; detail: string | null };
  /** Keep the history in the tab's session storage, so a reload of the page finds it again. */
  keepHistory?: boolean;
}

/** A conversation as the history exports it (a ChatThread). */
export interface SeededThread {
  id: string;
  title: string;
  messages: readonly { role: string; content: string; queryId?: string; streaming?: boolean }[];
  createdAt: number;
  updatedAt: number;
}

/** The stand-in's history, for a test to look at; also `window.__history` in the page. */
export interface StandInHistory {
  /** Every conversation as the export gives it, newest first. */
  threads(): SeededThread[];
  /** From now on each write fails with `reason` (a string, as the core rejects); null lets them through. */
  failWrites(reason: string | null): void;
}

export type StandInHandler = (payload: unknown) => void;

export interface CoreStandIn {
  invoke(command: string, args?: object): Promise<unknown>;
  listen(event: string, handler: StandInHandler): Promise<() => void>;
  /** Delivers an event to the page as the core would. */
  emit(event: string, payload: unknown): void;
  /** Every command invoked, with its arguments, in order. */
  calls: [string, Record<string, unknown>][];
  secrets: Map<string, string>;
  /** The page's subscriptions by event; an event nobody listens to has no entry. */
  listeners: Map<string, StandInHandler[]>;
  history: StandInHistory;
}

export function installCoreStandIn(setup: CoreStandInSetup): CoreStandIn;
