// Images from elsewhere for the page's tests, as the core's `fetch_image` hands them over: each
// address answers a data: address or fails with the core's text; an address not listed fails as
// a missing one would. Answers can be held back, so a test sees the card while it loads.
import { commandsCalled, installFakeCore } from '../testSupport/fakeCore';

export type ImageAnswer = { dataUrl: string } | { failure: string };

export const PIXEL = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';

export function installImageHost(images: Record<string, ImageAnswer>, { held = false } = {}) {
  const core = installFakeCore();
  const waiting: Array<() => void> = [];
  const standard = core.invoke.getMockImplementation()!;
  core.invoke.mockImplementation(async (command, args) => {
    if (command !== 'fetch_image') return standard(command, args);
    if (held) await new Promise<void>((release) => waiting.push(release));
    const answer = images[(args as { url: string }).url];
    if (!answer) throw 'The image could not be loaded: the server answered 404';
    if ('failure' in answer) throw answer.failure;
    return answer;
  });
  return {
    /** The addresses the page asked the core for, in order. */
    asked: () => commandsCalled(core.invoke, 'fetch_image').map((args) => (args as { url: string }).url),
    /** Lets every held answer go. */
    release: () => waiting.splice(0).forEach((release) => release()),
  };
}
