#pragma once
// The pure helpers over the records, in one include.

#include "corvane/custom_functions/amounts.h"
#include "corvane/custom_functions/helper_error.h"
#include "corvane/custom_functions/links.h"
#include "corvane/custom_functions/lookups.h"
#include "corvane/custom_functions/payment_codes.h"
#include "corvane/custom_functions/search_sort.h"
#include "corvane/custom_functions/transaction_history.h"
