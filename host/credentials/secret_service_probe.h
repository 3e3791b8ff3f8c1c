// Whether this system offers a secret store the credential store can use at all.
#pragma once

namespace tarvel::host::credentials {

// On Linux the store is the Secret Service (or KWallet) on the session bus: without a reachable
// session bus, or with neither service running or startable on it, there is none. Windows and macOS
// always have theirs (Credential Manager, Keychain).
bool secretStoreAvailable();

}  // namespace tarvel::host::credentials
