// The satisfaction survey under a long conversation: asked at most once per page load, and not
// within a week of the last answer. A score given lands in the debug log.
import { useState } from 'react';
import { appendDebugEntry, type DebugEntry } from '../debugLog';
import type { UpdateState } from '../domain';
import { markSurveyShown, readSurveyShown, surveyDue } from './survey';

export interface SurveyState {
  debugLog: DebugEntry[];
}

export function useSurvey(messageCount: number, update: UpdateState<SurveyState>) {
  const [closed, setClosed] = useState(false);

  const close = (score?: number) => {
    if (score !== undefined) {
      update((current) => ({ debugLog: appendDebugEntry(current.debugLog, { type: 'info', message: `NPS score: ${score}` }) }));
    }
    markSurveyShown();
    setClosed(true);
  };

  return { due: surveyDue(messageCount, readSurveyShown(), Date.now(), closed), close };
}
