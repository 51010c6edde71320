import type { PluginCreator } from 'postcss';

declare const proseWithoutOptOut: PluginCreator<void>;
export default proseWithoutOptOut;
