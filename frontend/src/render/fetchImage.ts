// An image from another host, fetched by the core: the page's content policy draws images only
// from the page itself and from data: addresses, so the core brings the image in as one.
import { invoke, isNative, unavailable } from '../bridge';
import { commandName } from '../contract';

const FETCH_IMAGE = commandName('fetch_image');

/** The image at `url` as a data: address; rejects with the core's text when it cannot be had. */
export async function fetchImage(url: string): Promise<string> {
  if (!isNative()) throw unavailable('fetchImage');
  const { dataUrl } = await invoke<{ dataUrl: string }>(FETCH_IMAGE, { url });
  return dataUrl;
}
