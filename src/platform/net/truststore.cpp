// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/net/truststore.h"

#include <cstdlib>
#include <mutex>
#include <string_view>

#include <sys/stat.h>

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

namespace platform::net {

namespace {

struct StoreRelease
{
    void operator()(X509_STORE *store) const noexcept { X509_STORE_free(store); }
};

// The one store kept: the last one asked for, with what it was read from.
struct Kept
{
    std::mutex mutex;
    TrustSources sources;
    struct timespec modified{};
    off_t size = -1;
    std::shared_ptr<X509_STORE> store;
};

Kept &kept()
{
    static Kept instance;
    return instance;
}

bool isFolder(const char *path)
{
    struct stat status{};
    return ::stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

const char *nonEmptyVariable(const char *name)
{
    const char *value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

bool openSslBackend()
{
    const curl_version_info_data *info = curl_version_info(CURLVERSION_NOW);
    return info != nullptr && info->ssl_version != nullptr &&
           std::string_view(info->ssl_version).starts_with("OpenSSL/");
}

// Reads a store as libcurl would set it up: the file's certificates, the folders as a lookup by
// subject hash (read certificate by certificate as verification needs them, then kept in the
// store), the trusted certificate first, and a chain that ends at any trusted certificate
// accepted.
std::shared_ptr<X509_STORE> readStore(const TrustSources &sources)
{
    std::shared_ptr<X509_STORE> store(X509_STORE_new(), StoreRelease{});
    if (!store)
        return nullptr;
    if (!sources.file.empty() && X509_STORE_load_file(store.get(), sources.file.c_str()) != 1)
        return nullptr;
    if (!sources.folder.empty())
        X509_STORE_load_path(store.get(), sources.folder.c_str());
    X509_STORE_set_flags(store.get(), X509_V_FLAG_TRUSTED_FIRST | X509_V_FLAG_PARTIAL_CHAIN);
    return store;
}

} // namespace

TrustSources trustSources(const Settings &settings)
{
    const curl_version_info_data *info = curl_version_info(CURLVERSION_NOW);
    const char *systemFile = info != nullptr ? info->cainfo : nullptr;
    const char *systemFolder = info != nullptr ? info->capath : nullptr;
    TrustSources sources;
    if (!settings.caFile.empty())
        sources.file = settings.caFile;
    else if (const char *file = nonEmptyVariable("SSL_CERT_FILE"))
        sources.file = file;
    if (const char *folder = nonEmptyVariable("SSL_CERT_DIR"))
        sources.folder = folder;
    else if (systemFolder != nullptr)
        sources.folder = systemFolder;
    // Without a file of the user's, the system's certificates are trusted through its hashed
    // folder (Debian's /etc/ssl/certs, which holds the same certificates as its bundle): a
    // handshake reads the one or two it needs, where the bundle would have every one of its some
    // 140 read and kept (about a megabyte) at the first exchange. The bundle is read only where
    // the system has no such folder.
    if (sources.file.empty()) {
        if (systemFolder != nullptr && isFolder(systemFolder)) {
            if (sources.folder != systemFolder)
                sources.folder += std::string(":") + systemFolder;
        } else if (systemFile != nullptr) {
            sources.file = systemFile;
        }
    }
    return sources;
}

std::shared_ptr<X509_STORE> sharedTrustStore(const TrustSources &sources)
{
    static const bool usable = openSslBackend();
    if (!usable || (sources.file.empty() && sources.folder.empty()))
        return nullptr;
    struct stat status{};
    if (!sources.file.empty() && ::stat(sources.file.c_str(), &status) != 0)
        return nullptr;
    Kept &k = kept();
    std::lock_guard lock(k.mutex);
    const bool same = k.store && k.sources.file == sources.file && k.sources.folder == sources.folder &&
                      k.size == status.st_size && k.modified.tv_sec == status.st_mtim.tv_sec &&
                      k.modified.tv_nsec == status.st_mtim.tv_nsec;
    if (!same) {
        k.store = readStore(sources);
        k.sources = sources;
        k.size = status.st_size;
        k.modified = status.st_mtim;
    }
    return k.store;
}

int useSharedTrustStore(void *, void *sslContext, void *store)
{
    // The connection's context takes its own reference to the store.
    SSL_CTX_set1_cert_store(static_cast<SSL_CTX *>(sslContext), static_cast<X509_STORE *>(store));
    return CURLE_OK;
}

void prepareTls()
{
    // A first context makes OpenSSL load its configuration and fetch its algorithms, which it
    // then keeps for the connections' own contexts.
    if (SSL_CTX *context = SSL_CTX_new(TLS_client_method()))
        SSL_CTX_free(context);
    sharedTrustStore(trustSources(currentSettings()));
}

} // namespace platform::net
