#include "backend/supabase/database/row.h"

#include "corvane/values/json_text.h"

QString SupabaseDataRow::serialize() const
{
    return cv::json::write(m_data);
}
