// The core words a failed image fetch as "The image could not be loaded: <reason>"
// (src/remote_images/fetch_image_command.cpp). The reasons it decides itself read the same every
// time, so the card says them in the person's language; a reason from the network (a host that
// cannot be found, a refused connection) is shown as the core gave it.
import type { TFunction } from 'i18next';

const LEAD = 'The image could not be loaded: ';

export function imageFailureText(t: TFunction, failure: string): string {
  const reason = failure.startsWith(LEAD) ? failure.slice(LEAD.length) : failure;
  const status = /^the server answered (\d+)$/.exec(reason);
  if (status) return t('render.imageStatus', { status: status[1] });
  if (reason === 'it is not an image') return t('render.imageNotAnImage');
  const size = /^it is larger than (\d+ MB)$/.exec(reason);
  if (size) return t('render.imageTooLarge', { size: size[1] });
  const waited = /^it did not arrive within (\d+) seconds$/.exec(reason);
  if (waited) return t('render.imageTimedOut', { seconds: waited[1] });
  if (reason === 'only web addresses (http or https) are loaded') return t('render.imageNotWebAddress');
  return t('render.imageFailed', { reason });
}
