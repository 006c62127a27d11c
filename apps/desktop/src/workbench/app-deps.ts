// The composition root: the real host, service client, vault and storage behind the
// workbench's interfaces, and the turn machinery built on the same workbench.
import * as engine from "../engine";
import { ChatClient } from "../gateway/chat";
import { GatewayClient } from "../gateway/client";
import { loadPricingCatalogue } from "../gateway/catalogue";
import { pollAlipayScan, startAlipayScan } from "../gateway/plain-requests";
import * as commands from "../host/commands";
import { pickFile, pickFolder } from "../host/dialogs";
import { onEngineEvent } from "../host/events";
import { hostFetch } from "../host/fetch";
import { KeychainStore } from "../host/keychain";
import { isDesktop, serviceOrigin } from "../host/mode";
import { toggleMaximize } from "../host/window";
import type { WorkbenchDeps } from "./deps";
import { realClock, realTimers } from "./deps";
import { browserStorage, createSettings } from "./settings";
import type { TurnPorts } from "./turns/ports";

export function createAppDeps(): WorkbenchDeps {
  const gateway = new GatewayClient({ fetchImpl: hostFetch });
  return {
    isDesktop,
    serviceOrigin,
    host: {
      engineStart: commands.startEngine,
      engineStop: commands.stopEngine,
      engineForget: commands.forgetEngine,
      onEngineEvent,
      defaultWorkspace: commands.defaultWorkspace,
      revealPath: commands.revealPath,
      qrSvg: commands.qrSvg,
      googleLogin: commands.googleLogin,
      pickFolder: (title) => (isDesktop ? pickFolder(title) : Promise.resolve(null)),
      toggleMaximize,
    },
    gateway,
    alipay: {
      start: () => startAlipayScan(gateway.baseUrl, hostFetch),
      poll: (state) => pollAlipayScan(gateway.baseUrl, state, hostFetch),
    },
    keychain: new KeychainStore(),
    settings: createSettings(browserStorage),
    loadCatalogue: (address) => loadPricingCatalogue(address, hostFetch),
    clock: realClock,
    timers: realTimers,
  };
}

export function createTurnPorts(): TurnPorts {
  return {
    engine,
    chat: (baseUrl, apiKey) => new ChatClient({ baseUrl, apiKey, fetchImpl: hostFetch }),
    runCommand: commands.runCommand,
    pickFile: (title) => (isDesktop ? pickFile(title) : Promise.resolve(null)),
    onNextFrame: (fn) => {
      const handle = requestAnimationFrame(() => fn());
      return () => cancelAnimationFrame(handle);
    },
  };
}
