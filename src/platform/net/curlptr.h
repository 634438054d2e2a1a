// SPDX-FileCopyrightText: Selvoran contributors
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <memory>

#include <curl/curl.h>

// Ownership of libcurl's objects: every one this layer creates is held by one of these from the
// moment it exists, so no path frees by hand.
namespace platform::net {

// CURL and CURLM are both void in C++, so the easy and multi handles get deleters of their own.
struct CurlEasyDeleter
{
    void operator()(CURL *p) const { curl_easy_cleanup(p); }
};
struct CurlMultiDeleter
{
    void operator()(CURLM *p) const { curl_multi_cleanup(p); }
};
struct CurlDeleter
{
    void operator()(curl_slist *p) const { curl_slist_free_all(p); }
    void operator()(CURLU *p) const { curl_url_cleanup(p); }
    void operator()(char *p) const { curl_free(p); }
};
template <class T>
using CurlPtr = std::unique_ptr<T, CurlDeleter>;
using EasyPtr = std::unique_ptr<CURL, CurlEasyDeleter>;
using MultiPtr = std::unique_ptr<CURLM, CurlMultiDeleter>;

} // namespace platform::net
