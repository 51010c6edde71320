// When the satisfaction survey asks: a long enough conversation, and not within a week of the
// last answer.
import { readSetting, STORAGE_KEYS, writeSetting } from '../storage';

export const SURVEY_MIN_MESSAGES = 20;
export const SURVEY_PAUSE_MS = 604_800_000;

export function surveyDue(messageCount: number, lastShown: string | null, now: number, closedThisSession: boolean): boolean {
  if (closedThisSession || messageCount < SURVEY_MIN_MESSAGES) return false;
  if (lastShown === null) return true;
  const shownAt = Number(lastShown);
  return !Number.isFinite(shownAt) || now - shownAt >= SURVEY_PAUSE_MS;
}

export const readSurveyShown = () => readSetting(STORAGE_KEYS.npsLastShown);
export const markSurveyShown = (now: number = Date.now()) => writeSetting(STORAGE_KEYS.npsLastShown, String(now));
