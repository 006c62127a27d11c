// The engine client: the only module that knows the engine's HTTP interface.
export * from "./connection";
export * from "./types";
export { engineRequest, type EngineRequestOptions } from "./request";
export * from "./operations";
export * from "./prompt";
export { openEventStream, type EventStreamHandle, type StreamCallbacks } from "./stream/event-stream";
export * from "./questions";
