// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <memory>
#include <string>

#include "platform/net/settings.h"

// The certificates https exchanges are verified against, in one store shared by every exchange
// that trusts the same file and folders, instead of being read and parsed again on each
// connection. A file is read whole; a folder is looked up by subject hash, a certificate read
// when a handshake first needs it.
struct x509_store_st;

namespace platform::net {

/// Where an exchange takes its trusted certificates from: the test-only file, else OpenSSL's
/// SSL_CERT_FILE variable; SSL_CERT_DIR, else libcurl's own folder. Without a file, the system's
/// certificates come from libcurl's own folder too (after SSL_CERT_DIR's, when it is set), or,
/// when the system has no such folder, from libcurl's own bundle.
struct TrustSources
{
    std::string file;
    std::string folder; ///< folders, ':' between them, as OpenSSL takes them
};

TrustSources trustSources(const Settings &settings);

/// The store for sources, read now unless it was read before and the file has not changed since
/// (a folder's certificates are read later, each when a handshake first needs it). Null when the
/// shared store cannot be used: libcurl's TLS library is not OpenSSL, there are no sources, or the
/// file does not read. The exchange then leaves reading them to libcurl, which fails as it always
/// did.
std::shared_ptr<x509_store_st> sharedTrustStore(const TrustSources &sources);

/// Hands the TLS library of a connection being set up (an SSL_CTX) the shared store; meant as
/// libcurl's CURLOPT_SSL_CTX_FUNCTION with the store as its data.
int useSharedTrustStore(void *curl, void *sslContext, void *store);

/// Sets the TLS library up and reads the store the next exchange will use, ahead of it.
void prepareTls();

} // namespace platform::net
