// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <memory>
#include <string>

#include "platform/net/settings.h"

// The certificates https exchanges are verified against, read once and shared by every exchange
// that trusts the same file and folder, instead of being read and parsed again on each connection
// (a system's bundle holds some 140 certificates).
struct x509_store_st;

namespace platform::net {

/// Where an exchange takes its trusted certificates from: the test-only file, else OpenSSL's
/// SSL_CERT_FILE variable, else libcurl's own bundle; SSL_CERT_DIR, else libcurl's own folder.
struct TrustSources
{
    std::string file;
    std::string folder;
};

TrustSources trustSources(const Settings &settings);

/// The store for sources, read now unless it was read before and the file has not changed since.
/// Null when the shared store cannot be used: libcurl's TLS library is not OpenSSL, or the file
/// does not read. The exchange then leaves reading them to libcurl, which fails as it always did.
std::shared_ptr<x509_store_st> sharedTrustStore(const TrustSources &sources);

/// Hands the TLS library of a connection being set up (an SSL_CTX) the shared store; meant as
/// libcurl's CURLOPT_SSL_CTX_FUNCTION with the store as its data.
int useSharedTrustStore(void *curl, void *sslContext, void *store);

/// Sets the TLS library up and reads the store the next exchange will use, ahead of it.
void prepareTls();

} // namespace platform::net
