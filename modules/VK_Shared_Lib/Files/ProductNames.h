#pragma once

// The names that belong to the product using this library: the maker's and the
// product's folder names, the name patches and collections carry as their
// instrument, and the environment variable that moves every data root. The
// product's build hands them in; the library holds none of its own.
#if ! defined (VK_MAKER_NAME) || ! defined (VK_PRODUCT_NAME) || ! defined (VK_DATA_ROOT_VARIABLE)
 #error "The product's build defines VK_MAKER_NAME, VK_PRODUCT_NAME and VK_DATA_ROOT_VARIABLE"
#endif

namespace varnek::ProductNames
{
    constexpr const char* maker = VK_MAKER_NAME;
    constexpr const char* product = VK_PRODUCT_NAME;
    constexpr const char* dataRootVariable = VK_DATA_ROOT_VARIABLE;
}
