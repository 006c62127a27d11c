// The OpenAI-compatible base handed to the engine at start.

export function engineGatewayBase(accountBaseUrl: string | undefined, gatewayAddress: string): string {
  const fromAccount = accountBaseUrl?.trim();
  if (fromAccount) return fromAccount;
  const address = gatewayAddress.replace(/\/+$/, "");
  return address.endsWith("/v1") ? address : address + "/v1";
}
